depth { func : lequal write : true }
