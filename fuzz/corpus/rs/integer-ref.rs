alpha { ref : 1 }
