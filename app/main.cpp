#include "app/project1.h"

int main(int argc, char** argv) { return app::Project1(argc, argv); }
