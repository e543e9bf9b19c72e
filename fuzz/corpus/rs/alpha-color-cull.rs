alpha { func : greater ref : -0.5 }
color { write : false true false true }
cull { face : back }
