/* A library of nothing, that the module tests load from a folder with a long path. */
int kmapTestModuleAnswer(void) {
    return 42;
}
