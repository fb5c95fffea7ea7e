# The vocabulary tables are generated from the data files next to this file.
set(_vocab_data ${CMAKE_CURRENT_SOURCE_DIR}/Grammar/data/classes.txt
                ${CMAKE_CURRENT_SOURCE_DIR}/Grammar/data/constants.txt
                ${CMAKE_CURRENT_SOURCE_DIR}/Grammar/data/promotion.txt)
file(GLOB _vocab_tables CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Grammar/data/tables/*.txt)
list(APPEND _vocab_data ${_vocab_tables})
set(_vocab_out ${CMAKE_CURRENT_BINARY_DIR}/kelvocab_generated.cpp)
add_custom_command(
  OUTPUT ${_vocab_out}
  COMMAND ${VOCABGEN_PYTHON} ${VOCABGEN_SCRIPT} --classes ${CMAKE_CURRENT_SOURCE_DIR}/Grammar/data/classes.txt
          --constants ${CMAKE_CURRENT_SOURCE_DIR}/Grammar/data/constants.txt
          --promotion ${CMAKE_CURRENT_SOURCE_DIR}/Grammar/data/promotion.txt
          --tables ${CMAKE_CURRENT_SOURCE_DIR}/Grammar/data/tables --output ${_vocab_out}
  DEPENDS ${VOCABGEN_SCRIPT} ${_vocab_data}
  COMMENT "Generating the Kelscript vocabulary tables"
  VERBATIM)
list(APPEND KELRUN_GENERATED_SOURCES ${_vocab_out})
