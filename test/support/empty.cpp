// Keeps the test-support library non-empty before any test double exists.
