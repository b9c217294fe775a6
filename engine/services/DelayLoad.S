/* __delayLoadHelper2(descriptor, slot): the function that the linker's
   delay-load stubs call on the first call of a delay-imported function. The
   64-bit stub saves only the integer argument registers around this call, so
   floating-point arguments (in xmm0-xmm3) would reach the real function
   clobbered by whatever the binding does. This wrapper keeps them, and leaves
   the binding itself to tamilo_bind_delay_import (DllSearch.cpp). The 32-bit
   stub needs no wrapper: there every argument is on the stack. */
        .intel_syntax noprefix
        .text
#if defined(__x86_64__)
        .globl __delayLoadHelper2
        .def __delayLoadHelper2; .scl 2; .type 32; .endef
        .seh_proc __delayLoadHelper2
__delayLoadHelper2:
        /* home space for the callee, four xmm registers, and 8 to keep the
           stack 16-byte aligned at the call */
        sub rsp, 0x68
        .seh_stackalloc 0x68
        .seh_endprologue
        movups [rsp + 0x20], xmm0
        movups [rsp + 0x30], xmm1
        movups [rsp + 0x40], xmm2
        movups [rsp + 0x50], xmm3
        call tamilo_bind_delay_import
        movups xmm0, [rsp + 0x20]
        movups xmm1, [rsp + 0x30]
        movups xmm2, [rsp + 0x40]
        movups xmm3, [rsp + 0x50]
        add rsp, 0x68
        ret
        .seh_endproc
#endif
