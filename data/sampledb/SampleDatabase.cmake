# korvath_sample_database(<target> <generator> <program directory> [DEPENDS ...])
#
# The rule that builds the sample database "sample/Korvath.KRD" in a program
# directory that holds the weapon catalogue: <generator> (an executable
# target or path) is run with the program directory and writes the sample
# there. The default database "Korvath.KRD" beside it is the user's: no rule
# writes it, so no build ever replaces it (the program makes it from the
# sample when there is none).
function(korvath_sample_database target generator program_dir)
  cmake_parse_arguments(S "" "" "DEPENDS" ${ARGN})
  set(sample ${program_dir}/sample/Korvath.KRD)
  if(TARGET ${generator})
    set(command $<TARGET_FILE:${generator}>)
  else()
    set(command ${generator})
  endif()
  add_custom_command(
    OUTPUT ${sample}
    COMMAND ${command} ${program_dir}
    DEPENDS ${generator} ${program_dir}/weapons.bin ${S_DEPENDS}
    COMMENT "Building the sample database sample/Korvath.KRD"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${sample})
endfunction()
