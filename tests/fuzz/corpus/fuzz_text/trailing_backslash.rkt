one
two\