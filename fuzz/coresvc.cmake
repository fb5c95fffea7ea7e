# Readers of coresvc. The targets that build sources of several of its families see its
# include folders as the library does.

# The tagged-record stream of documents.
vr_fuzz(biostream
  SOURCES fuzz_biostream.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/base/biostream.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/base/fastmem.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/base/debugprint.cpp
  LIBS winkernel winuser)
# The stream binds the engine's BLOB operations through the engine's header-only binding.
target_include_directories(fuzz_biostream PRIVATE ${CMAKE_SOURCE_DIR}/coresvc/include
                           ${CMAKE_SOURCE_DIR}/platform/zqe/include)

# The project-alias file of the database services, read through the engine's
# configuration-file operations.
vr_fuzz(dbaliases
  SOURCES fuzz_dbaliases.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/db/dbengine.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/db/dbsession.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/db/dbhandle.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/db/dbalias.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/db/dbconfig.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/db/dbfileobj.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/db/dbprompt.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/db/dberrtext.cpp
  LIBS coresvc zqeldr winkernel winuser winregistry)
add_dependencies(fuzz_dbaliases vrres09)
target_include_directories(fuzz_dbaliases PRIVATE $<TARGET_PROPERTY:coresvc,INCLUDE_DIRECTORIES>)

# The formats section of documents, the readers of typed text and the input masks.
vr_fuzz(fmtformats
  SOURCES fuzz_fmtformats.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/fmt/fmtcat.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/fmt/fmtparse.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/fmt/fmtcomplete.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/fmt/fmttyped.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/fmt/fmtdef.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/fmt/fmtvalue.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/fmt/pix.cpp
  LIBS coresvc zqeldr winkernel winuser)
add_dependencies(fuzz_fmtformats vrres09)
target_include_directories(fuzz_fmtformats PRIVATE $<TARGET_PROPERTY:coresvc,INCLUDE_DIRECTORIES>)

# The filter-expression compiler over user text.
vr_fuzz(fltexpr
  SOURCES fuzz_fltexpr.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/flt/fltcomp.cpp
  LIBS coresvc zqeldr winkernel winuser)
add_dependencies(fuzz_fltexpr vrres09)
target_include_directories(fuzz_fltexpr PRIVATE $<TARGET_PROPERTY:coresvc,INCLUDE_DIRECTORIES>)

# The data-model records of documents (table links).
vr_fuzz(datamodel
  SOURCES fuzz_datamodel.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/tbl/dmsave.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/tbl/tbllink.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/tbl/tblmoniker.cpp
  LIBS coresvc zqeldr winkernel winuser)
add_dependencies(fuzz_datamodel vrres09)
target_include_directories(fuzz_datamodel PRIVATE $<TARGET_PROPERTY:coresvc,INCLUDE_DIRECTORIES>)
