# Readers of the rich-text engine: RTF and the text blocks of the plain and native layouts.
vr_fuzz(richtext_rtf SOURCES fuzz_richtext_rtf.cpp LIBS richtext coresvc winkernel winuser wingdi)
vr_fuzz(richtext_text SOURCES fuzz_richtext_text.cpp LIBS richtext coresvc winkernel winuser wingdi)
