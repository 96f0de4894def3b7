# zelvo_module_headers(<target> <module> [GENERATED <dir>...])
#
# Gives <target> a public include root that holds only the headers of
# src/<module> (its top folder, not its subfolders), so that a file reaches
# "<module>/x.h" exactly when its target links <target>. Every module includes
# through these roots and none through src/, which makes a wrong include between
# layers fail to build instead of passing silently.
#
# The root lives in the build tree and links back to the sources, so editors and
# compiler messages still point at src/. A header added later is picked up on
# the next build (the glob re-runs CMake).
function(zelvo_module_headers target module)
  string(REPLACE "/" "_" root_name ${module})
  set(root ${PROJECT_BINARY_DIR}/module_headers/${root_name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${module})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${module}/*.h)
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${module}/${name} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
