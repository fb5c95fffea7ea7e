# Readers of the platform layer (files, resources, registry, clipboard, profiles).
