# Readers of the design-object runtime.

# Stored values, an object's base record with its method record and container block, and the
# methods section of a document.
vr_fuzz(objrecords SOURCES fuzz_objrecords.cpp LIBS objsvc coresvc winkernel winuser)
