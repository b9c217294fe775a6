// placeholder until the entry module lands
