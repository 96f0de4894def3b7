# embed_files(<target> NAMESPACE <ns> FILES <symbol>=<path> ...)
#
# Generates a source file that holds each file's bytes as a constant
# std::string_view named <ns>::<symbol>, plus a header declaring them, and adds
# both to <target>. The files are read at build time, so editing one rebuilds.
function(embed_files target)
  cmake_parse_arguments(ARG "" "NAMESPACE;HEADER" "FILES" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(header ${out_dir}/${ARG_HEADER})
  set(source ${out_dir}/${target}_embedded.cpp)
  set(deps)
  set(pairs)
  foreach(entry ${ARG_FILES})
    string(REPLACE "=" ";" parts ${entry})
    list(GET parts 0 symbol)
    list(GET parts 1 path)
    get_filename_component(path ${path} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND deps ${path})
    list(APPEND pairs "${symbol}=${path}")
  endforeach()
  add_custom_command(
    OUTPUT ${header} ${source}
    COMMAND ${CMAKE_COMMAND} -DNAMESPACE=${ARG_NAMESPACE} -DHEADER=${header} -DSOURCE=${source}
            "-DPAIRS=${pairs}" -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFilesGenerate.cmake
    DEPENDS ${deps} ${PROJECT_SOURCE_DIR}/cmake/EmbedFilesGenerate.cmake
    COMMENT "Embedding files into ${ARG_HEADER}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source} ${header})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
