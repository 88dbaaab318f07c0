# Sourced by the sanitizer and fuzz scripts: any report ends the run as a
# failure; leaks count too, except inside the system libraries listed with
# their reasons in scripts/lsan.supp, and so do the string checks of the
# sanitizer's own copies of the C library's string functions, except for
# the system library named in scripts/asan.supp.
# intercept_tls_get_addr=0: this clang's leak checker keeps track of the
# blocks of thread-local storage that libraries loaded at run time get, and
# with this glibc it can record a block at a bogus address; its tracer then
# crashes at the test's exit ("Tracer caught signal 11"), as the print
# tests that reach CUPS showed. Without that tracking such blocks are not
# searched for pointers, which can only add leak reports, never hide one.
supp_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0:suppressions=$supp_dir/asan.supp"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$supp_dir/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
