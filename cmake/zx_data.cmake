# zx_data(OUTPUT <tree path> GENERATOR <program target> RECIPE <file> [DEPENDS <file>...]
#         [ARGS <argument>...])
#
# Declares a data file that a generator makes at build time from a committed recipe. The
# command `<generator> <recipe> <output> [<argument>...]` runs whenever the recipe, the
# generator or one of the DEPENDS files changes. The output is <tree path> (the path the game sees, lower case,
# without its leading "/") under ZX_DATA_GENERATED_DIR, which base_qar packs together with
# the sources of data/base. Call it in data/CMakeLists.txt, beside base_qar: a generated
# file can only feed a target of its own folder.
set(ZX_DATA_GENERATED_DIR ${CMAKE_BINARY_DIR}/data/generated)

function(zx_data)
  cmake_parse_arguments(ARG "" "OUTPUT;GENERATOR;RECIPE" "DEPENDS;ARGS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_OUTPUT OR NOT ARG_GENERATOR OR NOT ARG_RECIPE)
    message(FATAL_ERROR "zx_data(OUTPUT <tree path> GENERATOR <target> RECIPE <file> [DEPENDS <file>...]) "
                        "was given: ${ARGN}")
  endif()
  if(ARG_OUTPUT MATCHES "^/" OR ARG_OUTPUT MATCHES "[A-Z]" OR ARG_OUTPUT MATCHES "(^|/)\\.\\.?(/|$)")
    message(FATAL_ERROR "zx_data: OUTPUT '${ARG_OUTPUT}' must be a lower-case tree path without a leading '/'")
  endif()
  get_filename_component(recipe ${ARG_RECIPE} ABSOLUTE)
  if(NOT EXISTS ${recipe})
    message(FATAL_ERROR "zx_data: the recipe '${ARG_RECIPE}' of '/${ARG_OUTPUT}' does not exist")
  endif()
  set(output ${ZX_DATA_GENERATED_DIR}/${ARG_OUTPUT})
  add_custom_command(OUTPUT ${output}
    COMMAND ${ARG_GENERATOR} ${recipe} ${output} ${ARG_ARGS}
    DEPENDS ${ARG_GENERATOR} ${recipe} ${ARG_DEPENDS}
    COMMENT "Generating /${ARG_OUTPUT}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY ZX_DATA_OUTPUTS ${output})
endfunction()
