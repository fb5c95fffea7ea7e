# Readers of coresvc.

# The tagged-record stream of documents.
vr_fuzz(biostream SOURCES fuzz_biostream.cpp LIBS coresvc winkernel winuser)

# The project-alias file of the database services, read through the engine's
# configuration-file operations.
vr_fuzz(dbaliases SOURCES fuzz_dbaliases.cpp LIBS coresvc zqeldr winkernel winuser winregistry)
add_dependencies(fuzz_dbaliases vrres09)

# The formats section of documents, the readers of typed text and the input masks.
vr_fuzz(fmtformats SOURCES fuzz_fmtformats.cpp LIBS coresvc zqeldr winkernel winuser)
add_dependencies(fuzz_fmtformats vrres09)

# The filter-expression compiler over user text.
vr_fuzz(fltexpr SOURCES fuzz_fltexpr.cpp LIBS coresvc zqeldr winkernel winuser)
add_dependencies(fuzz_fltexpr vrres09)

# The data-model records of documents (table links).
vr_fuzz(datamodel SOURCES fuzz_datamodel.cpp LIBS coresvc zqeldr winkernel winuser)
add_dependencies(fuzz_datamodel vrres09)
