# Readers of coresvc. The targets that build sources of several of its families see its
# include folders as the library does.

# The tagged-record stream of documents.
vr_fuzz(biostream SOURCES fuzz_biostream.cpp LIBS coresvc winkernel winuser)

# The project-alias file of the database services, read through the engine's
# configuration-file operations.
vr_fuzz(dbaliases SOURCES fuzz_dbaliases.cpp LIBS coresvc zqeldr winkernel winuser winregistry)
add_dependencies(fuzz_dbaliases vrres09)
target_include_directories(fuzz_dbaliases PRIVATE $<TARGET_PROPERTY:coresvc,INCLUDE_DIRECTORIES>)

# The formats section of documents, the readers of typed text and the input masks.
vr_fuzz(fmtformats SOURCES fuzz_fmtformats.cpp LIBS coresvc zqeldr winkernel winuser)
add_dependencies(fuzz_fmtformats vrres09)
target_include_directories(fuzz_fmtformats PRIVATE $<TARGET_PROPERTY:coresvc,INCLUDE_DIRECTORIES>)

# The filter-expression compiler over user text.
vr_fuzz(fltexpr SOURCES fuzz_fltexpr.cpp LIBS coresvc zqeldr winkernel winuser)
add_dependencies(fuzz_fltexpr vrres09)
target_include_directories(fuzz_fltexpr PRIVATE $<TARGET_PROPERTY:coresvc,INCLUDE_DIRECTORIES>)

# The data-model records of documents (table links).
vr_fuzz(datamodel SOURCES fuzz_datamodel.cpp LIBS coresvc zqeldr winkernel winuser)
add_dependencies(fuzz_datamodel vrres09)
target_include_directories(fuzz_datamodel PRIVATE $<TARGET_PROPERTY:coresvc,INCLUDE_DIRECTORIES>)
