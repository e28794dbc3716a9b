// UART transmitter, 8N1, CLKS_PER_BIT = 25 MHz / 115200 = 217.
// Asynchronous active-low reset. Controller: state (binary, 5 of 8 codes used),
// beside a clock counter, a bit index and the byte loaded at the start of a frame.
module uart_tx
  #(parameter CLKS_PER_BIT = 217)
  (
   input            clk,
   input            rst_n,
   input            i_tx_dv,
   input      [7:0] i_tx_byte,
   output reg       o_tx_active,
   output reg       o_tx_serial,
   output reg       o_tx_done
   );

  localparam IDLE    = 3'd0;
  localparam START   = 3'd1;
  localparam DATA    = 3'd2;
  localparam STOP    = 3'd3;
  localparam CLEANUP = 3'd4;

  reg [2:0] state;
  reg [7:0] clk_count;
  reg [2:0] bit_index;
  reg [7:0] tx_data;

  always @(posedge clk or negedge rst_n)
    begin
      if (!rst_n)
        begin
          state       <= IDLE;
          clk_count   <= 0;
          bit_index   <= 0;
          tx_data     <= 0;
          o_tx_active <= 1'b0;
          o_tx_serial <= 1'b1;
          o_tx_done   <= 1'b0;
        end
      else
        case (state)
          IDLE :
            begin
              o_tx_serial <= 1'b1;       // line idles high
              o_tx_done   <= 1'b0;
              clk_count   <= 0;
              bit_index   <= 0;
              if (i_tx_dv)
                begin
                  o_tx_active <= 1'b1;
                  tx_data     <= i_tx_byte;
                  state       <= START;
                end
            end

          START :
            begin
              o_tx_serial <= 1'b0;       // start bit
              if (clk_count < CLKS_PER_BIT-1)
                clk_count <= clk_count + 1;
              else
                begin
                  clk_count <= 0;
                  state     <= DATA;
                end
            end

          DATA :
            begin
              o_tx_serial <= tx_data[bit_index];
              if (clk_count < CLKS_PER_BIT-1)
                clk_count <= clk_count + 1;
              else
                begin
                  clk_count <= 0;
                  if (bit_index < 7)
                    bit_index <= bit_index + 1;
                  else
                    begin
                      bit_index <= 0;
                      state     <= STOP;
                    end
                end
            end

          STOP :
            begin
              o_tx_serial <= 1'b1;       // stop bit
              if (clk_count < CLKS_PER_BIT-1)
                clk_count <= clk_count + 1;
              else
                begin
                  o_tx_done   <= 1'b1;
                  o_tx_active <= 1'b0;
                  clk_count   <= 0;
                  state       <= CLEANUP;
                end
            end

          CLEANUP :
            begin
              o_tx_done <= 1'b1;
              state     <= IDLE;
            end

          default :
            state <= IDLE;
        endcase
    end

endmodule
