# Readers of the database engine (configuration, table files, description rows, filters).
