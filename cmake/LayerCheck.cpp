// Linked with one whole layer library and the layers below it; never run. Its build fails when
// the layer calls something only a higher layer defines.
int main() { return 0; }
