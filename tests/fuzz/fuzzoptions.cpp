// AddressSanitizer keeps freed memory out of use for a while to catch late use of it; by default
// up to 256 MB, which the fuzzer counts in its resident memory. A run of the readers here frees
// far less between two uses, so a smaller keep catches the same faults and leaves the memory
// limit to what the reader itself takes. ASAN_OPTIONS still overrides it.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=64";
}
