// A shared library with a thread-local block that the dynamic loader gives
// each thread on first use, from malloc (it is opened with dlopen, after the
// program's static TLS is laid out). See DynamicTlsCheck.cpp.
extern "C" char* quibTlsBlock()
{
    static thread_local char block[24];
    return block;
}
