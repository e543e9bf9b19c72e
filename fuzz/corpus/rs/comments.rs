# a comment { }
// another }
alpha { func : equal }
// the end