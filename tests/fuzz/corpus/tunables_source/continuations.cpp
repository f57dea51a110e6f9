const char* t =
    "line \
continued";
int q = M(1);
// comment \
 carried M(2)
int r = M(99999999999);
