# Readers of the design-object runtime.

# Stored values, an object's base record with its method record and container block, and the
# methods section of a document.
vr_fuzz(objrecords SOURCES fuzz_objrecords.cpp LIBS objsvc coresvc winkernel winuser)

# OLE objects in the document stream form and the dBASE OLE field layout (the OLE 1 stream and
# the compound files inside it read by the platform's storage).
vr_fuzz(ole_storage SOURCES fuzz_ole_storage.cpp LIBS objsvc winole coresvc winkernel)
