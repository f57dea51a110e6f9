int a = M(5);
int b = M("open
/* unterminated
