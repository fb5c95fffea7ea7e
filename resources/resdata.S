// The resource library's only content: the compiled resource block, exported as
// VrResourceData with its size VrResourceSize. The block's path comes from the build.
	.section .rodata
	.balign 16
	.globl VrResourceData
	.type VrResourceData, @object
VrResourceData:
	.incbin VR_RESOURCE_FILE
VrResourceDataEnd:
	.size VrResourceData, VrResourceDataEnd - VrResourceData

	.balign 4
	.globl VrResourceSize
	.type VrResourceSize, @object
VrResourceSize:
	.long VrResourceDataEnd - VrResourceData
	.size VrResourceSize, 4

	.section .note.GNU-stack, "", @progbits
