# Readers of the print server: the command blocks its clients write.
vr_fuzz(printhost_command SOURCES fuzz_printhost_command.cpp LIBS printhost winuser winregistry winkernel)
vr_fuzz(printhost_queuecode SOURCES fuzz_printhost_queuecode.cpp LIBS printhost wingdi winkernel)
vr_fuzz(printhost_pdfsettings SOURCES fuzz_printhost_pdfsettings.cpp LIBS printhost winkernel)
vr_fuzz(printhost_links SOURCES fuzz_printhost_links.cpp LIBS printhost winkernel)
