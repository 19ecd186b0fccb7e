# One INTERFACE target carries the warning flags and the sanitizer switch.
add_library(kor_warnings INTERFACE)
add_library(kor::warnings ALIAS kor_warnings)
target_compile_options(kor_warnings INTERFACE -Wall -Wextra -Wshadow)
if(KOR_WERROR)
  target_compile_options(kor_warnings INTERFACE -Werror)
endif()

if(KOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# GCC 12 reports -Wrestrict inside libstdc++ for `"text" + std::string` at -O2, a known
# false positive of that release; it would bury real warnings in every Release build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kor_warnings INTERFACE -Wno-restrict)
endif()
