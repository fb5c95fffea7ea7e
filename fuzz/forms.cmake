# Readers of the libraries of the forms floor.

# The table view's settings file, read into a view of three columns over no window.
vr_fuzz(tvs_settings SOURCES fuzz_tvs_settings.cpp LIBS tablegrid coresvc winkernel winuser wingdi)
target_include_directories(fuzz_tvs_settings PRIVATE ${CMAKE_SOURCE_DIR}/tablegrid)

# Delimited text pasted into the table view, parsed into a block of cells.
vr_fuzz(tv_paste SOURCES fuzz_tv_paste.cpp LIBS tablegrid coresvc winkernel winuser)
target_include_directories(fuzz_tv_paste PRIVATE ${CMAKE_SOURCE_DIR}/tablegrid)

# The layout analysis of the import and export library over a text file's bytes.
vr_fuzz(xfer_layout SOURCES fuzz_xfer_layout.cpp LIBS xferlink coresvc winkernel winuser)
target_include_directories(fuzz_xfer_layout PRIVATE ${CMAKE_SOURCE_DIR}/xferlink)

# The table-to-table transfer: a source structure fitted to each destination type, and made.
vr_fuzz(xfer_table SOURCES fuzz_xfer_table.cpp LIBS xferlink coresvc zqeldr winkernel winuser)
target_include_directories(fuzz_xfer_table PRIVATE ${CMAKE_SOURCE_DIR}/xferlink)

# The forms engine's document files, read, written and read again.
vr_fuzz(formdoc SOURCES fuzz_formdoc.cpp LIBS layoutrt objsvc coresvc winkernel winuser)

# The forms engine's clipboard files, read into a page and without a target.
vr_fuzz(formclip SOURCES fuzz_formclip.cpp LIBS layoutrt objsvc coresvc winkernel winuser)

# A graphic field's stored bytes, in the field's layout or bare, as forms and the table view read
# them, written in the layout and read again.
vr_fuzz(graphic_blob SOURCES fuzz_graphic_blob.cpp LIBS layoutrt coresvc wingdi winuser winkernel)

# The Text object's stored form: the same reader with the Text class registered.
vr_fuzz(text_object SOURCES fuzz_formdoc.cpp LIBS textobj layoutrt objsvc richtext coresvc winkernel winuser)
target_compile_definitions(fuzz_text_object PRIVATE TEXT_CLASS)

# Excel worksheets and workbooks (plain and compound files): the range scan.
vr_fuzz(xfer_biff SOURCES fuzz_xfer_biff.cpp LIBS xferlink sklk110 coresvc winkernel winuser)
target_include_directories(fuzz_xfer_biff PRIVATE ${CMAKE_SOURCE_DIR}/xferlink)

# Notebook record streams: the range scan, and cells proposing destination fields.
vr_fuzz(xfer_notebook SOURCES fuzz_xfer_notebook.cpp LIBS xferlink coresvc winkernel winuser)
target_include_directories(fuzz_xfer_notebook PRIVATE ${CMAKE_SOURCE_DIR}/xferlink)

# Worksheet files: the range scan over the range record and the named ranges.
vr_fuzz(xfer_worksheet SOURCES fuzz_xfer_worksheet.cpp LIBS xferlink coresvc winkernel winuser)
target_include_directories(fuzz_xfer_worksheet PRIVATE ${CMAKE_SOURCE_DIR}/xferlink)

# Token streams of a conversion host turned into a notebook by the notebook writer driver.
vr_fuzz(tabrill_tokens SOURCES fuzz_tabrill_tokens.cpp LIBS tabrillexport)
target_include_directories(fuzz_tabrill_tokens PRIVATE ${CMAKE_SOURCE_DIR}/adapters/tabrillexport/tests)

# The Graph's own document records, taken, written and taken again.
vr_fuzz(graph_records SOURCES fuzz_graph_records.cpp LIBS layoutrt coresvc winkernel winuser)
target_include_directories(fuzz_graph_records PRIVATE ${CMAKE_SOURCE_DIR}/layoutrt ${CMAKE_SOURCE_DIR}/layoutrt/graphs)

# Text-object files (and RTF and plain text) pasted from a file into a Text object and a field.
vr_fuzz(textfile SOURCES fuzz_textfile.cpp LIBS textobj layoutrt objsvc richtext coresvc winkernel winuser)
