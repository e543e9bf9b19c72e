tex: "a
b"
: