// Test helpers for woods: declaring variables, defining equations, checking
// reverse sets, and random networks drawn with a fixed seed.
#ifndef VORLISK_TESTS_WOOD_SUPPORT_H
#define VORLISK_TESTS_WOOD_SUPPORT_H

#include "Bddexpression.h"

#include <random>
#include <set>
#include <string>
#include <vector>

namespace wood_test {

// Creates the variables in order; returns their positive literals.
std::vector<bdd> declare(Bddexpressionwood& wood, const std::vector<std::string>& names);

// Positive literal of an existing variable.
bdd var(Bddexpressionwood& wood, const std::string& name);

// Registers `name = right` (dates 0); the wood owns the equation.
Bddexpression* define(Bddexpressionwood& wood, const std::string& name, const bdd& right);

// Slot of a variable.
int slot(const Bddexpressionwood& wood, const std::string& name);

// The equation of a variable, or null.
Bddexpression* equation(const Bddexpressionwood& wood, const std::string& name);

// Expects every reverse set below nb_bdd_vars to list exactly the slots whose
// equation reads the variable, and exp_indices to list exactly the filled slots.
void expect_exact_structure(const Bddexpressionwood& wood);

// Shape of a random network: which slots hold an equation and what each reads.
struct network_shape {
  int variables = 0;
  std::vector<bool> defined;            // by slot
  std::vector<std::vector<int>> reads;  // by slot, for the defined slots
};

// Up to `max_variables` variables, about 60% defined, each reading up to three
// variables. Acyclic shapes only read variables of lower rank in a random
// permutation, so slot order and reading order differ.
network_shape random_shape(std::mt19937& random, int max_variables, bool acyclic);

// Builds the shape over variables v0, v1, ...: an equation reading nothing is
// a random constant; otherwise its right member combines the literals it
// reads with random and, or and not, each read once.
void build(Bddexpressionwood& wood, const network_shape& shape, std::mt19937& random);

}  // namespace wood_test

#endif
