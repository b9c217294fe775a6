/* tamilo_invoke(routine, args, count): calls `routine` with `count`
   pointer-sized arguments taken from `args` (which always holds at least four
   readable entries) and restores the stack frame afterwards, whatever the
   routine's own clean-up convention. */
        .intel_syntax noprefix
        .text
#if defined(__x86_64__)
        .globl tamilo_invoke
        .def tamilo_invoke; .scl 2; .type 32; .endef
tamilo_invoke:
        push rbp
        mov rbp, rsp
        push rsi
        push rdi
        mov r10, rcx
        mov rsi, rdx
        mov rdi, r8
        /* home space for four arguments plus the stack arguments, kept
           16-byte aligned at the call */
        mov rax, rdi
        cmp rax, 4
        jae 1f
        mov rax, 4
1:      add rax, 1
        and rax, -2
        shl rax, 3
        sub rsp, rax
        mov rcx, 4
2:      cmp rcx, rdi
        jae 3f
        mov rax, [rsi + rcx*8]
        mov [rsp + rcx*8], rax
        inc rcx
        jmp 2b
3:      mov rcx, [rsi]
        mov rdx, [rsi + 8]
        mov r8, [rsi + 16]
        mov r9, [rsi + 24]
        /* as for a variadic call: the same bits in the floating-point slots */
        movq xmm0, rcx
        movq xmm1, rdx
        movq xmm2, r8
        movq xmm3, r9
        call r10
        lea rsp, [rbp - 16]
        pop rdi
        pop rsi
        pop rbp
        ret
#else
        .globl _tamilo_invoke
        .def _tamilo_invoke; .scl 2; .type 32; .endef
_tamilo_invoke:
        push ebp
        mov ebp, esp
        push esi
        push edi
        mov esi, [ebp + 12]
        mov ecx, [ebp + 16]
        /* leave esp 16-byte aligned once the arguments are pushed */
        mov eax, ecx
        shl eax, 2
        mov edx, esp
        sub edx, eax
        and edx, -16
        add edx, eax
        mov esp, edx
4:      test ecx, ecx
        jz 5f
        dec ecx
        push dword ptr [esi + ecx*4]
        jmp 4b
5:      call dword ptr [ebp + 8]
        lea esp, [ebp - 8]
        pop edi
        pop esi
        pop ebp
        ret
#endif
