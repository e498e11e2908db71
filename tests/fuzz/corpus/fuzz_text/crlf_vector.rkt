a
b\nc
d\
e
