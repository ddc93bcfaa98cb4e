// Placeholder until the game program lands.
int main() { return 0; }
