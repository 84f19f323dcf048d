/*
 * Starts the application and returns its result as the exit code.
 */
#include "app/run.hpp"

int main() { return ovra::app::run(); }
