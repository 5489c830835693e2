# Flags shared by every target. Contraction of a*b+c into one fused operation would
# change results between compilers and platforms, so it is switched off everywhere.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra)
if(QVR_SANITIZE)
  add_compile_options(-fsanitize=${QVR_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QVR_SANITIZE} -fno-sanitize-recover=all)
endif()
if(WIN32)
  # The same sources link to the same bytes: no link time in the PE header.
  add_link_options(-Wl,--no-insert-timestamp)
endif()
