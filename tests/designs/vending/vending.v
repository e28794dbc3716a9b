// Vending machine: an item costs 20 cents; it takes nickels (5) and dimes (10) and
// returns a nickel of change on 25. The vend and change outputs are registered.
// Synchronous active-low reset. Controller: state (binary, 4 states).
module vending
  (
   input      clk,
   input      rst_n,
   input      nickel,
   input      dime,
   output reg vend,
   output reg change
   );

  localparam S0  = 2'b00;
  localparam S5  = 2'b01;
  localparam S10 = 2'b10;
  localparam S15 = 2'b11;

  reg [1:0] state;

  always @(posedge clk)
    if (!rst_n)
      begin
        state  <= S0;
        vend   <= 1'b0;
        change <= 1'b0;
      end
    else
      begin
        vend   <= 1'b0;
        change <= 1'b0;
        case (state)
          S0  : if (dime) state <= S10; else if (nickel) state <= S5;
          S5  : if (dime) state <= S15; else if (nickel) state <= S10;
          S10 : if (dime) begin state <= S0; vend <= 1'b1; end
                else if (nickel) state <= S15;
          S15 : if (dime) begin state <= S0; vend <= 1'b1; change <= 1'b1; end
                else if (nickel) begin state <= S0; vend <= 1'b1; end
        endcase
      end

endmodule
