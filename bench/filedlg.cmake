# The file dialogs: filling the file list from a folder of many files and the table list from a
# private server's many tables, against reading and sorting the same names alone. It runs on
# the test desktop (test support, built with the benchmarks with or without the tests).
vr_program(filedlg_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/filedlg_bench.cpp
           LIBS coresvc vrtestdesk vrpgserver winshell zqeldr winuser winkernel)
add_dependencies(filedlg_bench vrres09)
