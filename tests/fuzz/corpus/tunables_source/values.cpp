// Seed text placing M(...) calls beside comments, strings, hex, floats and lookalike names.
int a = M(5) + M(7);
float b = M(2.5f);
const char* s = M("te\"xt");
int c = M(0x1F);  // M(9)
/* M(3) */ int d = M1(-4);
x = "M(";
y = M2(1.0);
M(9f)
