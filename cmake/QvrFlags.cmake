# Flags shared by every target. Contraction of a*b+c into one fused operation would
# change results between compilers and platforms, so it is switched off everywhere.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra)
if(QVR_SANITIZE)
  add_compile_options(-fsanitize=${QVR_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QVR_SANITIZE} -fno-sanitize-recover=all)
endif()
# The same sources build to the same bytes wherever the trees are: debug information
# names files relative to the source and build folders (the ELF build id hashes it),
# and no link time goes into a PE header.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
  # GCC for 64-bit Windows cannot keep the stack 32-byte aligned, yet may spill
  # the AVX2 kernels' vectors with aligned moves: the assembler makes every
  # aligned vector move an unaligned one, which is as fast on aligned data.
  add_compile_options(-Wa,-muse-unaligned-vector-move)
endif()
