# Sourced by the sanitizer and fuzz scripts: any report ends the run as a
# failure; leaks count too, except inside the system libraries listed with
# their reasons in scripts/lsan.supp.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
