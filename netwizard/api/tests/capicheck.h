/* The C test programs' checks: each counts a pass or prints what failed. */
#ifndef KOR_CAPICHECK_H
#define KOR_CAPICHECK_H

#include <stdio.h>
#include <string.h>

static int g_passed, g_failed;

static void CheckInt(const char* what, long got, long want) {
    if (got == want) {
        ++g_passed;
        return;
    }
    ++g_failed;
    printf("FAIL %s: got %ld, want %ld\n", what, got, want);
}

static void CheckStr(const char* what, const char* got, const char* want) {
    if (got && strcmp(got, want) == 0) {
        ++g_passed;
        return;
    }
    ++g_failed;
    printf("FAIL %s: got \"%s\", want \"%s\"\n", what, got ? got : "(null)", want);
}

#endif
