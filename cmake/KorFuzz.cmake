# KOR_FUZZ builds the libFuzzer harnesses of fuzz/ (clang only): every library is
# instrumented for coverage and built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and only the harnesses link libFuzzer's driver.
# Without it, the harnesses become seed-replay programs that CTest runs.
option(KOR_FUZZ "Build the libFuzzer harnesses (clang, ASan + UBSan)" OFF)
if(KOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KOR_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
