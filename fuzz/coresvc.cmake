# Readers of coresvc.

# The tagged-record stream of documents.
vr_fuzz(biostream
  SOURCES fuzz_biostream.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/biostream.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/fastmem.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/debugprint.cpp
  LIBS winkernel winuser)
# The stream binds the engine's BLOB operations through the engine's header-only binding.
target_include_directories(fuzz_biostream PRIVATE ${CMAKE_SOURCE_DIR}/coresvc/include
                           ${CMAKE_SOURCE_DIR}/platform/zqe/include)

# The project-alias file of the database services, read through the engine's
# configuration-file operations.
vr_fuzz(dbaliases
  SOURCES fuzz_dbaliases.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/dbengine.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/dbsession.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/dbhandle.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/dbalias.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/dbconfig.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/dbfileobj.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/dbprompt.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/dberrtext.cpp
  LIBS coresvc zqeldr winkernel winuser winregistry)
add_dependencies(fuzz_dbaliases vrres09)

# The formats section of documents, the readers of typed text and the input masks.
vr_fuzz(fmtformats
  SOURCES fuzz_fmtformats.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/fmtcat.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/fmtparse.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/fmtcomplete.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/fmttyped.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/fmtdef.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/fmtvalue.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/pix.cpp
  LIBS coresvc zqeldr winkernel winuser)
add_dependencies(fuzz_fmtformats vrres09)

# The filter-expression compiler over user text.
vr_fuzz(fltexpr
  SOURCES fuzz_fltexpr.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/fltcomp.cpp
  LIBS coresvc zqeldr winkernel winuser)
add_dependencies(fuzz_fltexpr vrres09)

# The data-model records of documents (table links).
vr_fuzz(datamodel
  SOURCES fuzz_datamodel.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/dmsave.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/tbllink.cpp
          ${CMAKE_SOURCE_DIR}/coresvc/tblmoniker.cpp
  LIBS coresvc zqeldr winkernel winuser)
add_dependencies(fuzz_datamodel vrres09)
