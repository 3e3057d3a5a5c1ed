/*
 * Starts the game by handing the command line to GameApp, whose result becomes the exit code.
 */
#include "app/GameApp.h"

int main(int argc, char** argv) {
    return tobrin::GameApp::main(argc, argv);
}
