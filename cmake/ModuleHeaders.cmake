# zelvo_module_headers(<target> <module>)
#
# Gives <target> a public include root that holds only the headers of
# src/<module>: its own folder and the subfolders that group its parts by
# concern ("shell/invoke/invoke_route.h"), but not a subfolder that is a module
# of its own (one with a CMakeLists.txt, such as shell/gtk/). So a file reaches
# "<module>/..." exactly when its target links <target>. Every module includes
# through these roots and none through src/, which makes a wrong include between
# layers fail to build instead of passing silently.
#
# The root lives in the build tree and links back to the sources, so editors and
# compiler messages still point at src/. A header added later is picked up on
# the next build (the glob re-runs CMake).
function(zelvo_module_headers target module)
  string(REPLACE "/" "_" root_name ${module})
  set(root ${PROJECT_BINARY_DIR}/module_headers/${root_name})
  set(source_dir ${PROJECT_SOURCE_DIR}/src/${module})
  zelvo_module_files(headers ${module} "*.h")
  # The root is brought up to date in place, never emptied first: a build
  # or an editor that reads it meanwhile always finds every header.
  set(wanted)
  foreach(header ${headers})
    file(RELATIVE_PATH relative ${source_dir} ${header})
    set(link ${root}/${module}/${relative})
    list(APPEND wanted ${link})
    if(NOT IS_SYMLINK ${link})
      get_filename_component(folder ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${header} ${link} SYMBOLIC)
    endif()
  endforeach()
  file(GLOB_RECURSE present LIST_DIRECTORIES false ${root}/*)
  foreach(link ${present})
    if(NOT link IN_LIST wanted)
      file(REMOVE ${link})
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# zelvo_module_files(<variable> <module> <pattern>)
#
# The files of src/<module> that match <pattern> ("*.cpp"), in its folder and
# its subfolders, leaving out every subfolder that is a module of its own.
function(zelvo_module_files variable module pattern)
  set(source_dir ${PROJECT_SOURCE_DIR}/src/${module})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${source_dir}/${pattern})
  file(GLOB_RECURSE module_lists CONFIGURE_DEPENDS ${source_dir}/*/CMakeLists.txt)
  foreach(list_file ${module_lists})
    get_filename_component(inner_module ${list_file} DIRECTORY)
    list(FILTER found EXCLUDE REGEX "^${inner_module}/")
  endforeach()
  list(SORT found)
  set(${variable} ${found} PARENT_SCOPE)
endfunction()
