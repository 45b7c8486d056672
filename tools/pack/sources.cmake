# The sources of textshow-pack that every system's build of it compiles; each adds its own files
# and host (pack/host.cpp, or pack/windows/).
set(TEXTSHOW_PACK_SOURCES
  pack/contrast.cpp pack/cp1252.cpp pack/document.cpp pack/elf_file.cpp pack/html_file.cpp pack/links.cpp pack/mz_file.cpp
  pack/options.cpp pack/pe_file.cpp pack/program_file.cpp pack/raw_form.cpp pack/source_form.cpp
  pack/typography.cpp pack/utf8.cpp pack/wrap.cpp)
