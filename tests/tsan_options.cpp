// ThreadSanitizer options of the test suites: the OpenMP runtime is not instrumented (its
// Archer tool reports its barriers and locks), and the first report fails the run.
extern "C" const char *__tsan_default_options() { return "ignore_noninstrumented_modules=1 halt_on_error=1"; }
