// Preloaded into the program by its tests in place of OpenGL's error query: every check
// then finds pending the error a GPU raises for a value it refuses, which no script can
// make happen any more.
extern "C" unsigned int glGetError() { return 0x0501; }
